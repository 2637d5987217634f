// The east room's beacon: a short green light pulse with a chime, every two seconds (the entity
// plays it again each time it ends).

fx fx/items/beacon
{
	{
		name		"pulse"
		light		lights/items/beacon, 1, 1, 1, 48
		duration	0.5
		fadeOut		0.5
	}
	{
		sound		items/beacon
		duration	2
	}
}
