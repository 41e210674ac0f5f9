#pragma once

namespace canterly {

// Sets the application's name, version, desktop entry and icon, as the desktop shows them.
void describeApplication();

} // namespace canterly
