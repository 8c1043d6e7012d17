; The recollection's scenes: one tab of one page; each scene replays from "k_" + its script.
:SETTING
ENDINGS
:ENDINGS
*Endings
星の夜,END_OPEN
続く話,END_TALK
:END
