/* Defines NET_SPEED as 100, the first factor that net_speed multiplies. */
#define NET_SPEED 100
