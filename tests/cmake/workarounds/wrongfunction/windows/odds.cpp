// A mark held by one function while the README's row names the one below it.
int shuffle(int seed)
{
    return seed * 7;
}

// Workaround (Qt 6.4.2; not reported): a fault of some Qt. Re-check when Qt changes.
int drawOdds(int seed)
{
    return shuffle(seed) % 5;
}
