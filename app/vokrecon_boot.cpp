/*
 * Entry point of the boot build: runs recmain under vok::boot_limits and returns its result.
 */
#include "driver/recmain.hpp"

int main() { return vok::recmain(vok::boot_limits); }
