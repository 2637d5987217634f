// The two-room map's own effects.

// A one-second flash of a small blue light; the map's timer plays it every two seconds.
fx fx/two_rooms/flicker
{
	{
		name		"flash"
		light		lights/targets/restoredLight, 0.4, 0.6, 1, 40
		duration	1
	}
}
