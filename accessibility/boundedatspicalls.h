#pragma once

namespace canterly {

// Workaround (Qt 6.4.2, Qt 6.8.2; not reported): Qt's AT-SPI bridge loops over what a client's call
// names, on the program's only thread, or never answers. Re-check when Qt changes.
//   * Text.GetRangeExtents(start, end) asks the object for every offset from start to end, past
//     the text as well: 2^31 of them from INT_MIN, and never ending at INT_MAX;
//   * Text.GetBoundedRanges has no answer at all, the caller waiting for its timeout.
// Once the bridge is on the accessibility bus, these two are answered here: the extents of the
// characters from start up to end that the text has (in the coordinates asked for), and no
// ranges, as Qt means to answer. Every other call goes to the bridge as it came.
// Call once, before or after accessibility comes on; later calls change nothing.
void boundAtspiCalls();

} // namespace canterly
