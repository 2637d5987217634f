// A shake with two of its five values.
fx broken
{
	{
		shake 1, 2
	}
}
