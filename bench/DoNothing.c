/* The least a process can be: a static program that returns at once. scripts/bench
   runs it beside `ngdb lookup` to show what starting any process costs here. */
int main(void)
{
    return 0;
}
