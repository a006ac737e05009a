Bad usage exits 2 with a second line pointing to the command's help, whether
the option parser or the command finds it.

  $ gaugebench bogus
  gaugebench: 'bogus' is not a command (inspect, render, play, test, view, new)
  Run 'gaugebench --help' for usage.
  [2]

  $ gaugebench render "$QUANDEL_GAU" --set 318=99999 -o x.png
  gaugebench: --set 318=99999: variable 318 StripOffset takes values from -16384 to 16384, not 99999
  Run 'gaugebench render --help' for usage.
  [2]

An output named on the command line that is an input is bad usage, for every
command:

  $ cp "$QUANDEL_GAU" m.gau
  $ gaugebench render m.gau -o m.gau
  gaugebench: m.gau: is the input m.gau (the same file); refusing to overwrite it
  Run 'gaugebench render --help' for usage.
  [2]
  $ printf 'frame a\n' > s.txt
  $ gaugebench play m.gau s.txt --animation s.txt
  gaugebench: s.txt: is the input s.txt (the same file); refusing to overwrite it
  Run 'gaugebench play --help' for usage.
  [2]
  $ gaugebench test m.gau s.txt --junit m.gau
  gaugebench: m.gau: is the input m.gau (the same file); refusing to overwrite it
  Run 'gaugebench test --help' for usage.
  [2]

Scenarios of one name are refused only where they would share a folder: their
own golden folders (beside each script) differ.

  $ mkdir a b && printf 'advance 1 frames\n' > a/ok.txt && cp a/ok.txt b/ok.txt
  $ gaugebench test m.gau a/ok.txt b/ok.txt
  ok   a/ok.txt \(\d+\.\d{3} s\) (re)
  ok   b/ok.txt \(\d+\.\d{3} s\) (re)
  2 passed, 0 failed
  $ gaugebench test m.gau a/ok.txt b/ok.txt --golden shared
  gaugebench: b/ok.txt: a/ok.txt is also named 'ok'; their golden folders (shared/ok) would clash
  [1]
  $ printf 'frame x\n' > a/ok.txt && cp a/ok.txt b/ok.txt
  $ gaugebench test m.gau a/ok.txt b/ok.txt
  gaugebench: b/ok.txt: a/ok.txt is also named 'ok', and both write frames into ./ok; give one of them another name
  [1]
