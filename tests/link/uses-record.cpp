/* A program that uses JsonData, with a main of its own or, like a test file
 * that forgot gtest_main, without one. */
#include <JsonData.h>

#include <cstdio>

int usesRecord()
{
    JsonData record;
    return record.GetInt("absent");
}

#ifdef OWN_MAIN
int main()
{
    std::puts("the program's own main");
    return usesRecord() == -1 ? 0 : 1;
}
#endif
