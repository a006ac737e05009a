The README's example of `gaugebench test`: a folder of two scenarios, one of
them broken, beside the module in build/.

  $ mkdir -p build scenarios && ln -s "$QUANDEL_GAU" build/quandel.gau
  $ cp -r "$SCENARIOS/lever-tour.txt" "$SCENARIOS/lever-tour" scenarios/
  $ printf '# one step up, and a wrong expectation\nclick 20 120\nadvance 2\nexpect var 326 8192\n' > scenarios/broken.txt

  $ gaugebench test build/quandel.gau scenarios
  FAIL scenarios/broken.txt \(\d+\.\d{3} s\): scenarios/broken.txt:4: expected var 326 to be 8192, found 4096 (re)
  ok   scenarios/lever-tour.txt \(\d+\.\d{3} s\) (re)
  1 passed, 1 failed
  [1]
