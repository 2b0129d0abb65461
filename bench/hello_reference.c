/* The reference for the whole-program benchmarks: the least a C program
   costs from exec to exit, with the C library linked as usual. */
#include <stdio.h>

int main(void) {
    puts("Hello, world!");
    return 0;
}
