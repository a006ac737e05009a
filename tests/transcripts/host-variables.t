A gauge's host variables, as the help gives them, and the values each of
quandel.gau's takes: 324 takes any finite value, the others their ranges.

  $ gaugebench --help-all | sed -n '/^Host variables:/,/^Exit status:/{/^Exit status:/!p}'
  Host variables:
    A gauge's variables are the tokens its module names, in its elements' axes and
    in the records it hands to InitializeVar and LookupVar, and those of the host
    model's groups attached to it (a group attaches when the gauge names one of
    its variables). The host model is data: the built-in one is the speed brake's,
    and --host-model FILE adds a gauge's own. A variable's range is the model's
    where it gives one, else its moving image's axis's; a variable given no range
    takes any finite value. Scripts and --set take a variable's name as well as
    its token. For quandel.gau:
  
    318  StripOffset: the strip and pointer, -16384 to +16384 (the strip's axis)
    324  ArmFlag: the speed brake's arm flag, 1 armed, 0 not (any finite value)
    326  LeverPosition: the lever position, 0 to 16382 (the model's range)
  
    The built-in model answers SpeedBrakeSetEvent (the lever travels to the value
    sent) and SpeedBrakeArmToggleEvent (the arm flag toggles); key events no
    attached group answers are logged as they come.
  

  $ gaugebench render "$QUANDEL_GAU" --set 324=5 -o armed.png && test -s armed.png

  $ gaugebench render "$QUANDEL_GAU" --set 318=99999 -o strip.png
  gaugebench: --set 318=99999: variable 318 StripOffset takes values from -16384 to 16384, not 99999
  Run 'gaugebench render --help' for usage.
  [2]

A `target` step with an instant rate moves the lever at once, as a click's
set event does:

  $ printf 'rate 0\ntarget 8192\nexpect var 326 8192\n' > instant.txt
  $ gaugebench play "$QUANDEL_GAU" instant.txt
  playing instant.txt on */quandel.gau (glob)
     1  rate 0
     2  target 8192
        var 326 LeverPosition: 0 -> 8192
     3  expect var 326 8192
  all 3 steps passed
