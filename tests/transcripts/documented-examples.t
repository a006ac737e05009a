The examples the README's quick start and docs/commands.md show with their
output, run as shown from the top of a tree whose build/ holds the programs
and the module.

  $ mkdir build && ln -s "$QUANDEL_GAU" build/quandel.gau && ln -s "$(command -v gaugebench)" build/gaugebench
  $ ln -s "$SCENARIOS" scenarios

The quick start: the gauge rendered, the project's scenarios passing.

  $ build/gaugebench render build/quandel.gau --scale 3 -o build/gauge.png
  $ head -c 8 build/gauge.png | od -An -tx1
   89 50 4e 47 0d 0a 1a 0a
  $ build/gaugebench test build/quandel.gau scenarios
  ok   scenarios/lever-bounds.txt \(\d+\.\d{3} s\) (re)
  ok   scenarios/lever-tour.txt \(\d+\.\d{3} s\) (re)
  ok   scenarios/recorded-session.txt \(\d+\.\d{3} s\) (re)
  3 passed, 0 failed

`gaugebench test` in docs/commands.md: a copy of the lever tour and a broken
scenario, in the build folder.

  $ mkdir -p build/demo && cp -r scenarios/lever-tour.txt scenarios/lever-tour build/demo/
  $ printf '# one step up, and a wrong expectation\nclick 20 120\nadvance 2\nexpect var 326 8192\n' > build/demo/broken.txt
  $ build/gaugebench test build/quandel.gau build/demo
  FAIL build/demo/broken.txt \(\d+\.\d{3} s\): build/demo/broken.txt:4: expected var 326 LeverPosition to be 8192, found 4096 (re)
  ok   build/demo/lever-tour.txt \(\d+\.\d{3} s\) (re)
  1 passed, 1 failed
  [1]
