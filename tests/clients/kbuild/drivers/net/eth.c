/*
 * Defines net_speed, which returns NET_SPEED multiplied by NET_LANES, as an int.
 */
#include "parts.h"
#include "net.h"
int net_speed(void) { return NET_SPEED * NET_LANES; }
