#pragma once

namespace canterly {

class RandomSource;

// The whole program, from its command line to the end of the game, with the chance given: what
// main() runs with the clock's chance, and a test with races fixed in advance. Returns the exit
// status.
int playGame(int argc, char* argv[], RandomSource& random);

} // namespace canterly
