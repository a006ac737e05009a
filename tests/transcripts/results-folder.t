What play and test write goes into a folder of their own, gaugebench-results/
unless -o names another: never the current folder, where a scenario's golden
folder may lie. So the project's scenarios run from their own folder, and a
scenario that writes no frame is never refused for a folder it does not use.

  $ mkdir build && ln -s "$QUANDEL_GAU" build/quandel.gau
  $ cp -r "$SCENARIOS" scenarios
  $ cd scenarios && gaugebench test ../build/quandel.gau .
  ok   ./lever-bounds.txt \(\d+\.\d{3} s\) (re)
  ok   ./lever-tour.txt \(\d+\.\d{3} s\) (re)
  ok   ./recorded-session.txt \(\d+\.\d{3} s\) (re)
  3 passed, 0 failed
  $ ls
  lever-bounds
  lever-bounds.txt
  lever-tour
  lever-tour.txt
  recorded-session.txt
  $ cd ..

A named frame and the pictures of a failed check land there too.

  $ mkdir s && cp scenarios/lever-tour/stowed.png s/
  $ printf 'frame rest\nclick 20 120\nadvance 0.25\nexpect frame stowed\n' > s.txt
  $ gaugebench play build/quandel.gau s.txt > /dev/null
  gaugebench: s.txt:4: frame stowed differs from s/stowed.png in \d+ pixels within the .*; wrote gaugebench-results/stowed.expected.png, gaugebench-results/stowed.actual.png and gaugebench-results/stowed.diff.png (re)
  [1]
  $ ls gaugebench-results
  rest.png
  stowed.actual.png
  stowed.diff.png
  stowed.expected.png

A file output's missing folders are made, as a folder output's are.

  $ gaugebench render build/quandel.gau -o pictures/at-rest/gauge.png && ls pictures/at-rest
  gauge.png
  $ printf 'advance 1\n' > t.txt && gaugebench test build/quandel.gau t.txt --junit ci/reports/t.xml | tail -1
  1 passed, 0 failed
  $ ls ci/reports
  t.xml
