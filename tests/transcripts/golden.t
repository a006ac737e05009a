A golden is never written without --update-golden: an output folder that is
the golden folder is refused, whatever the script's steps.

  $ mkdir g && printf 'frame rest\n' > w.txt
  $ gaugebench play "$QUANDEL_GAU" w.txt -o g --golden g
  gaugebench: g: the output folder is the golden folder; choose another with -o
  [1]
  $ ls g
