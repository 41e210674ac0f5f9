#pragma once

// The controls of the three windows: kind, place and initial content, in twips (1440 an inch).
// The windows are built from these tables, and the twips scale is chosen so that their texts fit.
namespace canterly::layout {

enum class Kind { Label, TextBox, ReadOnlyTextBox, CheckBox, Picture, Frame, Button, Line };
enum class Font { Default, Title };

struct Control
{
    const char* name;
    Kind kind;
    int left, top, width, height; // a line runs from (left, top) to (left + width, top + height)
    const char* text = "";
    bool hidden = false;
    bool inFrame = false; // placed inside the window's frame rather than on the window itself
    Font font = Font::Default;
    bool centred = false;
};

struct Window
{
    const char* name;
    const char* caption;
    int left, top, width, height; // screen position and client-area size
};

inline constexpr Window raceWindow{"Canterly", "And there off!", 1680, 600, 8010, 6060};

inline constexpr Control raceWindowControls[] = {
    {"Status", Kind::Label, 1200, 0, 1215, 255, "Status:"},
    {"Label1", Kind::Label, 240, 360, 615, 255, "Horse1:"},
    {"Racing", Kind::Label, 1320, 360, 1215, 255, "Not Racing"},
    {"Label3", Kind::Label, 6360, 240, 855, 255, "Finish Line:"},
    {"FinishLine", Kind::Line, 7200, 600, 0, 4680},
    {"pHorse1", Kind::Picture, 240, 840, 1695, 1935},
    {"Label2", Kind::Label, 240, 2880, 615, 255, "Horse2:"},
    {"Text1", Kind::TextBox, 2160, 2880, 1455, 285, "Text1", true},
    {"Text2", Kind::TextBox, 3960, 2880, 1695, 285, "Text2", true},
    {"pHorse2", Kind::Picture, 240, 3240, 1695, 1935},
    {"Label6", Kind::Label, 240, 5280, 975, 255, "Your bet:"},
    {"Label4", Kind::Label, 240, 5760, 975, 255},
    {"Line1", Kind::Line, 1320, 5280, 0, 840},
    {"Label9", Kind::Label, 1440, 5280, 495, 255, "Odds"},
    {"Odds", Kind::Label, 1440, 5760, 495, 255},
    {"Line2", Kind::Line, 2040, 5280, 0, 840},
    {"Label7", Kind::Label, 2160, 5280, 1215, 255, "What happened:"},
    {"Label5", Kind::Label, 2160, 5760, 1335, 255},
    {"Label8", Kind::Label, 4560, 5280, 1215, 255, "Your score"},
    {"Money", Kind::ReadOnlyTextBox, 4680, 5760, 855, 285, "100"},
};

inline constexpr Window betForm{"BetForm", "Betting form", 1845, 1770, 4095, 2055};

// In creation order, which is also the stacking order: Label2 lies under the frame, the two
// check boxes above it.
inline constexpr Control betFormControls[] = {
    {"Label2", Kind::Label, 1200, 840, 1215, 495},
    {"Frame1", Kind::Frame, 0, 0, 4095, 2055, "Place your bet"},
    {"Label1", Kind::Label, 240, 240, 1935, 255, "What is going to happen?", false, true},
    {"Label3", Kind::Label, 2520, 240, 1335, 255, "Odds for the horse", false, true},
    {"horse1odd", Kind::Label, 2520, 720, 1455, 255, "", false, true},
    {"horse2odd", Kind::Label, 2520, 1200, 1455, 255, "", false, true},
    {"Label4", Kind::Label, 480, 1680, 1215, 255, "Place your Bet:", false, true},
    {"bet", Kind::TextBox, 1800, 1680, 735, 285, "10", false, true},
    {"OutOf", Kind::Label, 2640, 1680, 1095, 255, "Out of 100", false, true},
    {"Choose", Kind::Label, 3720, 1680, 375, 255, "0", true, true},
    {"win1", Kind::CheckBox, 720, 720, 1455, 255, "Horse 1 will win"},
    {"win2", Kind::CheckBox, 720, 1200, 1455, 255, "Horse 2 will win"},
};

inline constexpr Window aboutWindow{"Form1", "Canterly v1.0", 1425, 1800, 5160, 3150};

inline constexpr Control aboutWindowControls[] = {
    {"Label1", Kind::Label, 120, 120, 4935, 615, "Canterly v1.0", false, false, Font::Title, true},
    {"Line1", Kind::Line, 0, 840, 5160, 0},
    {"Label2", Kind::Label, 120, 960, 5175, 495,
     "This program was made by Orvandel.  I hope you enjoy my program."},
    {"Label3", Kind::Label, 2640, 1680, 2655, 255, "Send your comments to:"},
    {"Label4", Kind::Label, 2640, 2040, 2175, 255, "orvandel@example.com"},
    {"Label5", Kind::Label, 360, 2400, 1575, 615, "Enjoy!", false, false, Font::Title},
    {"Done", Kind::Button, 3840, 2640, 975, 375, "D&one"},
};

// Texts the game writes into controls, at the widest they usually get, so the scale leaves room.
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
