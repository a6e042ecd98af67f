#include "JsonData.h"

int main()
{
    return 0;
}
