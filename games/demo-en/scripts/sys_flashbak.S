; The recollection's scenes: one tab of one page; each scene replays from "k_" + its script.
:SETTING
ENDINGS
:ENDINGS
*Endings
Starry Night,END_OPEN
The Talk Goes On,END_TALK
:END
