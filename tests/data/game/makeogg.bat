echo "sound\shake\quake.wav" (3 kB)
echo 3 kB in shake sounds


echo "sound\weapons\gun_fire.wav" (2 kB)
echo 2 kB in weapon sounds


w:\vorn\ogg\oggenc -q 0 "c:\vorn\base\sound\vo\gunner_says.wav"
del "c:\vorn\base\sound\vo\gunner_says.wav"
w:\vorn\ogg\oggenc -q 0 "c:\vorn\base\sound\ambient\hum.wav"
del "c:\vorn\base\sound\ambient\hum.wav"


echo 6 kB in OGG sounds


