fx f { bindto hand { name a light m, 1, 1, 1, 9 } { uselight a random 1, 2 } { useModel a axis 0, 0, 0 angle 1, 2, 3 } }
