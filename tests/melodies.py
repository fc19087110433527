"""Hand-made melodies, as the keys that type them (the editor's keys: 2 and 8
move the note, b, n and c give a half, a quarter or an eighth, space fixes it,
s plays). Shared by the end-to-end checks."""

# Ten notes moving across middle C, both staves and their beams: a half, a
# quarter, three eighths, a quarter, a half, two eighths and a quarter.
_PHRASE = "b n22 c8 8 2 n2 b88 nc2 8 n "

MELODIES = {
    # An eighth straight after a half needs n then c.
    "eighths-after-halves": "b 2nc 8 b22 nc 8 8 b nc 2 n s",
    # Two eighths close the first system; the next one starts on a quarter.
    "eighths-at-a-system-end": "22" + " " * 38 + "c2 2 " + "8 8 s",
    # Low and high, with a half tied over a bar line.
    "both-ends-of-the-staves": "b n" + "2" * 22 + " " + "8" * 11 + "c  n" + " " * 36 + "b88888 s",
    # All 120 positions: the score plays as its last note is fixed.
    "full-score": "2" * 10 + _PHRASE * 12,
}
