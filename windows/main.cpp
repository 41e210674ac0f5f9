#include "rules/random.h"
#include "windows/playgame.h"

int main(int argc, char* argv[])
{
    canterly::ClockSeededRandom random;
    return canterly::playGame(argc, argv, random);
}
