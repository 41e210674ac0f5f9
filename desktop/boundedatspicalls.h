#pragma once

namespace canterly {

// Workaround (Qt 6.4.2): Qt's AT-SPI bridge loops over what a client's call names, on the
// program's only thread, or never answers. Re-check when Qt changes.
//   * Text.GetRangeExtents(start, end) asks the object for every offset from start to end, past
//     the text as well: 2^31 of them from INT_MIN, and never ending at INT_MAX;
//   * EditableText.InsertText(position, text, length) makes the text length characters long,
//     2^31 of them, filled with whatever memory held;
//   * Text.GetBoundedRanges has no answer at all, the caller waiting for its timeout.
// Once the bridge is on the accessibility bus, these three are answered here, within the text:
// the extents of the characters from start up to end that exist (in the coordinates asked for),
// the first length characters inserted (all of them for a length below 0 or past the text's
// end), and no ranges. Every other call goes to the bridge as it came.
// Call once, before or after accessibility comes on; later calls change nothing.
void boundAtspiCalls();

} // namespace canterly
