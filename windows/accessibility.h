#pragma once

namespace canterly {

// Tells assistive technologies, once for the program, that the betting and About windows are
// windows like the race window: the role "frame", with the caption as their name, rather than a
// plain panel's; and gives the game's text boxes a text interface of their own (see
// accessibility.cpp). Call it before the windows are built.
void describeWindowsToAssistiveTechnologies();

} // namespace canterly
