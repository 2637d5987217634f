createNode transform -n "b";
createNode mesh -n "bShape" -p "b";
	setAttr -s 3 ".vt[0:2]" 0 0 0 1 0 0 0 1 0;
