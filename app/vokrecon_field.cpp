/*
 * Entry point of the field build: runs recmain under vok::field_limits and returns its result.
 */
#include "driver/recmain.hpp"

int main() { return vok::recmain(vok::field_limits); }
