// A static C++ program that sets up the standard streams and returns: what any program
// pays before main that links them, as ngdb does through the option library.
// scripts/bench runs it beside the static do-nothing program and `ngdb lookup`.
#include <iostream>

int main()
{
    return 0;
}
