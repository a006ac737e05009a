The bench on a gauge other than quandel.gau: the trim test gauge
(tests/fixtures/trim/). Its variables are the tokens it names: no group of the
built-in host model (the speed brake's) attaches to it, so 324 and 326 are
not its. A token it does not name is refused with that list, and a value
outside a moving image's axis is refused with the axis's range.

  $ gaugebench render "$TRIM_GAU" --set 318=0 -o trim.png
  gaugebench: --set 318=0: unknown host variable token 318 StripOffset (this gauge's variables: 700, 701, 702, 703)
  Run 'gaugebench render --help' for usage.
  [2]

  $ gaugebench render "$TRIM_GAU" --set 700=1001 -o trim.png
  gaugebench: --set 700=1001: variable 700 takes values from 0 to 1000, not 1001
  Run 'gaugebench render --help' for usage.
  [2]

  $ gaugebench render "$TRIM_GAU" --set 701=-99999.5 --set 703=1 -o trim.png && test -s trim.png

Its key events are its own: the log shows them as they come, and no model
changes a variable for them. Its handlers are named from the symbols beside it.

  $ printf 'click 100 30\nexpect event 0x00010201 5\nclick 60 50\nexpect event none\n' > up.txt
  $ gaugebench play "$TRIM_GAU" up.txt
  playing up.txt on */trim.gau (glob)
     1  click 100 30
        area 2 (80,0 40x64): handler trim::TrimUp [routines.cpp:57] returned 0
        key event 0x10201 5
     2  expect event 0x00010201 5
     3  click 60 50
        area 4 (40,40 40x24): handler none returned 0
     4  expect event none
  all 4 steps passed

A script's `set` with a token the gauge does not name fails at its line, the
speed brake's lever too:

  $ printf 'set 326 100\nset 318 5\n' > other.txt
  $ gaugebench play "$TRIM_GAU" other.txt
  playing other.txt on */trim.gau (glob)
     1  set 326 100
  gaugebench: other.txt:1: unknown host variable token 326 LeverPosition (this gauge's variables: 700, 701, 702, 703)
  [1]

Its model file beside its scenarios gives its variables names and ranges
(tests/fixtures/trim/scenarios/host-model.toml); `test` takes it from there,
and other commands with --host-model:

  $ gaugebench render "$TRIM_GAU" --host-model "$SOURCE_DIR/tests/fixtures/trim/scenarios/host-model.toml" --set TrimDrum=1001 -o trim.png
  gaugebench: --set TrimDrum=1001: variable 700 TrimDrum takes values from 0 to 1000, not 1001
  Run 'gaugebench render --help' for usage.
  [2]

Its scenarios pass against their golden frames:

  $ gaugebench test "$TRIM_GAU" "$SOURCE_DIR/tests/fixtures/trim/scenarios" -o frames
  ok   */tests/fixtures/trim/scenarios/trim-tour.txt (* s) (glob)
  ok   */tests/fixtures/trim/scenarios/variable-ranges.txt (* s) (glob)
  2 passed, 0 failed
