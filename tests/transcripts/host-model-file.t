The host model file's page (docs/host-model-file.md): its complete example,
taken from the page as it stands, run on the flap fixture gauge.

  $ sed -n '/^```toml$/,/^```$/p' "$SOURCE_DIR/docs/host-model-file.md" | sed '1d;$d' > flaps.toml
  $ ln -s "$FLAPS_GAU" flaps.gau && ln -s "$FLAPS_GAU.sym" flaps.gau.sym
  $ printf 'click 20 80\nclick 20 10\nclick 20 10\nset FlapsAngle 15\nexpect var FlapsHandle 0\n' > up-down.txt
  $ gaugebench play flaps.gau up-down.txt --host-model flaps.toml
  playing up-down.txt on flaps.gau
     1  click 20 80
        area 2 (0,55 40x55): handler flaps::FlapsDown [routines.cpp:39] returned 0
        key event FlapsIncrement 0
        var 800 FlapsHandle: 0 -> 1
     2  click 20 10
        area 1 (0,0 40x55): handler flaps::FlapsUp [routines.cpp:34] returned 0
        key event FlapsDecrement 0
        var 800 FlapsHandle: 1 -> 0
     3  click 20 10
        area 1 (0,0 40x55): handler flaps::FlapsUp [routines.cpp:34] returned 0
        key event FlapsDecrement 0
        a step to -1 is past 800 FlapsHandle's range (0 to 2): clamped to 0
     4  set FlapsAngle 15
        var 801 FlapsAngle: 0 -> 15
     5  expect var FlapsHandle 0
  all 5 steps passed

Without its model the gauge's variables have no names (a script's names are
all checked before it runs), and its events change nothing:

  $ gaugebench play flaps.gau up-down.txt
  playing up-down.txt on flaps.gau
  gaugebench: up-down.txt:4: 'FlapsAngle' is neither a variable token nor a name the host model knows (its names: ArmFlag, LeverPosition, StripOffset)
  [1]

A script may name its model itself, and inspect names the variables its
records give:

  $ { echo 'host-model flaps.toml'; cat up-down.txt; } > named.txt
  $ gaugebench play flaps.gau named.txt | tail -1
  all 6 steps passed
  $ gaugebench inspect flaps.gau --host-model flaps.toml | grep -o 'token [1-9][0-9]* [A-Za-z]*'
  token 800 FlapsHandle
  token 801 FlapsAngle

Errors name the file, the line and the field:

  $ sed 's/range = \[0, 2\]/range = [2, 0]/' flaps.toml > broken.toml
  $ gaugebench render flaps.gau --host-model broken.toml -o x.png
  gaugebench: broken.toml:12: system[1].variable[1].range: an empty range (2 above 0)
  [1]

  $ printf 'click 20 80\nclick 20 80\nclick 20 80\n' > down.txt
  $ gaugebench play flaps.gau down.txt --host-model flaps.toml | grep -c 'clamped'
  1
  $ printf 'click 20 80\nexpect event 0x10301 0\n' > events.txt
  $ gaugebench play flaps.gau events.txt | tail -3
        key event 0x10301 0
     2  expect event 0x10301 0
  all 2 steps passed
