#pragma once

#include <span>

// The controls of the three windows: kind, place and fixed content, in twips (1440 an inch). A
// control that shows a value of the game's state has no text here: the binding writes the
// state's first value into it as it binds it (GameState's defaults are the one place for them).
// The windows are built from these tables, and the twips scale is chosen so that their texts fit.
// Each control is a named constant, so that a window takes the ones it talks to by name and a
// mistyped name does not compile; each window's table lists all of them in creation order.
namespace canterly::layout {

enum class Kind { Label, TextBox, ReadOnlyTextBox, CheckBox, Picture, Frame, Button, Line };
enum class Font { Default, Title };

// Left, top, width and height; a line runs from (left, top) to (left + width, top + height).
struct Place
{
    int left, top, width, height;
};

struct Control
{
    const char* name;
    Kind kind;
    Place place;
    const char* text = "";
    bool hidden = false;
    bool inFrame = false; // placed inside the window's frame rather than on the window itself
    Font font = Font::Default;
    bool centred = false;
    bool wraps = false; // a label whose text breaks into lines at its width
    int maxLength = 0;  // a text box's limit on its text, in characters; 0 for none of its own
};

using Controls = std::span<const Control* const>;

// A menu or a menu item: its object name and its text, with its access key after the '&'.
struct MenuItem
{
    const char* name;
    const char* text;
};

struct Menu
{
    MenuItem title;
    std::span<const MenuItem* const> items;
};

struct Window
{
    const char* name;
    const char* caption;
    int left, top, width, height; // screen position and client-area size
    // The part of the client area that stays in view where the client scrolls; none if empty.
    Place keptInView{};
};

namespace race {

// The row with the bet, the odds, what happened and the score, from "Your bet:" to the score box.
inline constexpr Place resultRow{240, 5280, 5295, 765};
inline constexpr Window window{"Canterly", "And there off!", 1680, 600, 8010, 6060, resultRow};

inline constexpr Control Status{
    .name = "Status", .kind = Kind::Label, .place = {1200, 0, 1215, 255}, .text = "Status:"};
inline constexpr Control Label1{
    .name = "Label1", .kind = Kind::Label, .place = {240, 360, 615, 255}, .text = "Horse1:"};
inline constexpr Control Racing{
    .name = "Racing", .kind = Kind::Label, .place = {1320, 360, 1215, 255}};
inline constexpr Control Label3{
    .name = "Label3", .kind = Kind::Label, .place = {6360, 240, 855, 255}, .text = "Finish Line:"};
inline constexpr Control FinishLine{
    .name = "FinishLine", .kind = Kind::Line, .place = {7200, 600, 0, 4680}};
inline constexpr Control pHorse1{
    .name = "pHorse1", .kind = Kind::Picture, .place = {240, 840, 1695, 1935}};
inline constexpr Control Label2{
    .name = "Label2", .kind = Kind::Label, .place = {240, 2880, 615, 255}, .text = "Horse2:"};
inline constexpr Control Text1{
    .name = "Text1", .kind = Kind::TextBox, .place = {2160, 2880, 1455, 285}, .hidden = true};
inline constexpr Control Text2{
    .name = "Text2", .kind = Kind::TextBox, .place = {3960, 2880, 1695, 285}, .hidden = true};
inline constexpr Control pHorse2{
    .name = "pHorse2", .kind = Kind::Picture, .place = {240, 3240, 1695, 1935}};
inline constexpr Control Label6{
    .name = "Label6", .kind = Kind::Label, .place = {240, 5280, 975, 255}, .text = "Your bet:"};
inline constexpr Control Label4{
    .name = "Label4", .kind = Kind::Label, .place = {240, 5760, 975, 255}};
inline constexpr Control Line1{.name = "Line1", .kind = Kind::Line, .place = {1320, 5280, 0, 840}};
inline constexpr Control Label9{
    .name = "Label9", .kind = Kind::Label, .place = {1440, 5280, 495, 255}, .text = "Odds"};
inline constexpr Control Odds{.name = "Odds", .kind = Kind::Label, .place = {1440, 5760, 495, 255}};
inline constexpr Control Line2{.name = "Line2", .kind = Kind::Line, .place = {2040, 5280, 0, 840}};
inline constexpr Control Label7{.name = "Label7",
                                .kind = Kind::Label,
                                .place = {2160, 5280, 1215, 255},
                                .text = "What happened:"};
inline constexpr Control Label5{
    .name = "Label5", .kind = Kind::Label, .place = {2160, 5760, 1335, 255}};
inline constexpr Control Label8{
    .name = "Label8", .kind = Kind::Label, .place = {4560, 5280, 1215, 255}, .text = "Your score"};
inline constexpr Control Money{
    .name = "Money", .kind = Kind::ReadOnlyTextBox, .place = {4680, 5760, 855, 285}};

inline constexpr const Control* controls[] = {
    &Status, &Label1, &Racing, &Label3, &FinishLine, &pHorse1, &Label2, &Text1,  &Text2,  &pHorse2,
    &Label6, &Label4, &Line1,  &Label9, &Odds,       &Line2,   &Label7, &Label5, &Label8, &Money,
};

static_assert(resultRow.left == Label6.place.left && resultRow.top == Label6.place.top &&
                  resultRow.left + resultRow.width == Money.place.left + Money.place.width &&
                  resultRow.top + resultRow.height == Money.place.top + Money.place.height,
              "the result row runs from \"Your bet:\" to the score box");

// The race window's menu bar, menu by menu, each menu's items in order. The betting and About
// windows take the Exit item's keys too.
inline constexpr MenuItem mnuFileExt{"mnuFileExt", "E&xit"};
inline constexpr MenuItem mnuFilePagain{"mnuFilePagain", "Play again"};
inline constexpr MenuItem mnuFileAbout{"mnuFileAbout", "About"};
inline constexpr const MenuItem* fileItems[] = {&mnuFileExt, &mnuFilePagain};
inline constexpr const MenuItem* helpItems[] = {&mnuFileAbout};
inline constexpr Menu menus[] = {
    {.title = {"mnuFile", "F&ile"}, .items = fileItems},
    {.title = {"mnuHelp", "Help"}, .items = helpItems},
};

} // namespace race

namespace bet {

inline constexpr Window window{"BetForm", "Betting form", 1845, 1770, 4095, 2055};

inline constexpr Control Label2{
    .name = "Label2", .kind = Kind::Label, .place = {1200, 840, 1215, 495}, .wraps = true};
inline constexpr Control Frame1{
    .name = "Frame1", .kind = Kind::Frame, .place = {0, 0, 4095, 2055}, .text = "Place your bet"};
inline constexpr Control Label1{.name = "Label1",
                                .kind = Kind::Label,
                                .place = {240, 240, 1935, 255},
                                .text = "What is going to happen?",
                                .inFrame = true};
inline constexpr Control Label3{.name = "Label3",
                                .kind = Kind::Label,
                                .place = {2520, 240, 1335, 255},
                                .text = "Odds for the horse",
                                .inFrame = true};
inline constexpr Control horse1odd{
    .name = "horse1odd", .kind = Kind::Label, .place = {2520, 720, 1455, 255}, .inFrame = true};
inline constexpr Control horse2odd{
    .name = "horse2odd", .kind = Kind::Label, .place = {2520, 1200, 1455, 255}, .inFrame = true};
inline constexpr Control Label4{.name = "Label4",
                                .kind = Kind::Label,
                                .place = {480, 1680, 1215, 255},
                                .text = "Place your Bet:",
                                .inFrame = true};
// The stake holds any double written out in full, without an exponent (309 digits before the
// point, or 323 zeros after it and 17 digits), and any number a player types as a stake.
inline constexpr int stakeLength = 500;
inline constexpr Control bet{.name = "bet",
                             .kind = Kind::TextBox,
                             .place = {1800, 1680, 735, 285},
                             .inFrame = true,
                             .maxLength = stakeLength};
inline constexpr Control OutOf{
    .name = "OutOf", .kind = Kind::Label, .place = {2640, 1680, 1095, 255}, .inFrame = true};
inline constexpr Control Choose{.name = "Choose",
                                .kind = Kind::Label,
                                .place = {3720, 1680, 375, 255},
                                .hidden = true,
                                .inFrame = true};
inline constexpr Control win1{.name = "win1",
                              .kind = Kind::CheckBox,
                              .place = {720, 720, 1455, 255},
                              .text = "Horse 1 will win"};
inline constexpr Control win2{.name = "win2",
                              .kind = Kind::CheckBox,
                              .place = {720, 1200, 1455, 255},
                              .text = "Horse 2 will win"};

// In creation order, which is also the stacking order: Label2 lies under the frame, the two
// check boxes above it. The frame comes before the controls it contains.
inline constexpr const Control* controls[] = {
    &Label2, &Frame1, &Label1, &Label3, &horse1odd, &horse2odd,
    &Label4, &bet,    &OutOf,  &Choose, &win1,      &win2,
};

} // namespace bet

namespace about {

inline constexpr Window window{"Form1", "Canterly v1.0", 1425, 1800, 5160, 3150};

inline constexpr Control Label1{.name = "Label1",
                                .kind = Kind::Label,
                                .place = {120, 120, 4935, 615},
                                .text = "Canterly v1.0",
                                .font = Font::Title,
                                .centred = true,
                                .wraps = true};
inline constexpr Control Line1{.name = "Line1", .kind = Kind::Line, .place = {0, 840, 5160, 0}};
inline constexpr Control Label2{
    .name = "Label2",
    .kind = Kind::Label,
    .place = {120, 960, 5175, 495},
    .text = "This program was made by Orvandel.  I hope you enjoy my program.",
    .wraps = true};
inline constexpr Control Label3{.name = "Label3",
                                .kind = Kind::Label,
                                .place = {2640, 1680, 2655, 255},
                                .text = "Send your comments to:"};
inline constexpr Control Label4{.name = "Label4",
                                .kind = Kind::Label,
                                .place = {2640, 2040, 2175, 255},
                                .text = "orvandel@example.com"};
inline constexpr Control Label5{.name = "Label5",
                                .kind = Kind::Label,
                                .place = {360, 2400, 1575, 615},
                                .text = "Enjoy!",
                                .font = Font::Title,
                                .wraps = true};
inline constexpr Control Done{
    .name = "Done", .kind = Kind::Button, .place = {3840, 2640, 975, 375}, .text = "D&one"};

inline constexpr const Control* controls[] = {&Label1, &Line1,  &Label2, &Label3,
                                              &Label4, &Label5, &Done};

} // namespace about

// Texts the game writes into controls, at the widest they usually get, so the scale leaves room.
// A text is checked in every control of that name in the race and betting windows.
struct GameText
{
    const char* control;
    const char* text;
};

inline constexpr GameText widestGameTexts[] = {
    {"Racing", "Not Racing"}, {"Odds", "10:10"},           {"Label4", "Horse 2"},
    {"Label5", "Horse 2"},    {"Money", "-999.99"},        {"Money", "1234.56"},
    {"horse1odd", "10"},      {"OutOf", "Out of 1234.56"}, {"OutOf", "Out of -999.99"},
};

} // namespace canterly::layout
