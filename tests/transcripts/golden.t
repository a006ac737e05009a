A golden is never written without --update-golden: an output folder that is
the golden folder is refused, whatever the script's steps.

  $ mkdir g && printf 'frame rest\n' > w.txt
  $ gaugebench play "$QUANDEL_GAU" w.txt -o g --golden g
  gaugebench: g: the output folder is the golden folder; choose another with -o
  [1]
  $ ls g

A frame that differs names the box of the changed pixels and leaves the
golden picture, the frame and the difference beside each other at the run's
scale; `within N` lets that one step allow N pixels.

  $ printf 'click 20 120\nadvance 1\nexpect frame f\n' > t.txt
  $ gaugebench play "$QUANDEL_GAU" t.txt --update-golden -o out | grep created
  created t/f.png
  $ printf 'click 20 120\nadvance 0.25\nexpect frame f\n' > t.txt
  $ gaugebench play "$QUANDEL_GAU" t.txt -o out --scale 2 >/dev/null
  gaugebench: t.txt:3: frame f differs from t/f.png in 2206 pixels within the 60 x 153 box at column 14, row 7; wrote out/f.expected.png, out/f.actual.png and out/f.diff.png
  [1]
  $ printf 'click 20 120\nadvance 0.25\nexpect frame f within 2206\n' > t.txt
  $ gaugebench play "$QUANDEL_GAU" t.txt -o out | tail -2
  frame f at line 3 passed with 2206 pixels differing from t/f.png (within 2206)
  all 3 steps passed

`test` lists the golden pictures no step names, and removes them from the
scenario's own folder when asked.

  $ cp t/f.png t/old.png
  $ gaugebench test "$QUANDEL_GAU" t.txt -o out
  ok   t.txt (*) (glob)
       frame f at line 3 passed with 2206 pixels differing from t/f.png (within 2206)
       obsolete golden t/old.png: no step names it (--remove-obsolete removes it)
  1 passed, 0 failed
  $ gaugebench test "$QUANDEL_GAU" t.txt -o out --remove-obsolete | sed -n 3p
       removed obsolete golden t/old.png
  $ ls t
  f.png

Accepting some goldens: `--accept SCENARIO:FRAME` stores only the frames
named, `--accept-failed` only those that fail, and the notes say what was
written and what was left.

  $ printf 'expect frame a\nclick 20 120\nadvance 1\nexpect frame b\n' > two.txt
  $ gaugebench test "$QUANDEL_GAU" two.txt -o out --update-golden | sed -n 2,3p
       created two/a.png
       created two/b.png
  $ cp two/a.png two/b.png
  $ gaugebench test "$QUANDEL_GAU" two.txt -o out --accept two:a
  FAIL two.txt (*): two.txt:4: frame b differs from two/b.png in 2688 pixels within the 60 x 159 box at column 14, row 1; wrote out/b.expected.png, out/b.actual.png and out/b.diff.png (glob)
       kept two/a.png: the frame matches it
       left two/b.png as it was: 2688 pixels differ
  0 passed, 1 failed
  [1]
  $ gaugebench test "$QUANDEL_GAU" two.txt -o out --accept-failed
  ok   two.txt (*) (glob)
       updated two/b.png (2688 pixels differed)
  1 passed, 0 failed
  $ gaugebench test "$QUANDEL_GAU" two.txt -o out --accept two:c
  gaugebench: --accept two:c: two.txt has no expect frame c (it checks a, b)
  Run 'gaugebench test --help' for usage.
  [2]
