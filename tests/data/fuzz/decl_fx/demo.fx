// The demo game's effect: a red flash with smoke and a short shake.

fx fx/demo/flash
{
	{
		name		"flash"
		light		textures/demo/wall, 1, 0.2, 0.2, 200
		duration	0.5
		fadeOut		0.3
	}
	{
		delay		0.1
		particle	demo/smoke.prt
		offset		0, 0, 8
	}
	{
		shake		0.4, 2, 300, 1, 0
	}
}
