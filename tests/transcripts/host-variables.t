The host variables the bench models, as the help gives them, and the values
each takes: 324 takes any finite value, the others their ranges.

  $ gaugebench --help-all | grep -A3 '^Host variables:'
  Host variables:
    318  moves the strip and the pointer, -16384 to +16384
    324  the speed brake's arm flag: 1 armed, 0 not (any finite value is taken)
    326  the lever position, 0 to 16382

  $ gaugebench render "$QUANDEL_GAU" --set 324=5 -o armed.png && test -s armed.png

  $ gaugebench render "$QUANDEL_GAU" --set 318=99999 -o strip.png
  gaugebench: --set 318=99999: variable 318 takes values from -16384 to 16384, not 99999
  Run 'gaugebench render --help' for usage.
  [2]

A `target` step with an instant rate moves the lever at once, as a click's
set event does:

  $ printf 'rate 0\ntarget 8192\nexpect var 326 8192\n' > instant.txt
  $ gaugebench play "$QUANDEL_GAU" instant.txt
  playing instant.txt on */quandel.gau (glob)
     1  rate 0
     2  target 8192
        var 326: 0 -> 8192
     3  expect var 326 8192
  all 3 steps passed
