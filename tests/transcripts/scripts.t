A script's line may hold 1,024 characters, not bytes: 1,022 two-byte
characters after "# " fit, one more does not.

  $ python3 -c "print('# ' + 'é' * 1022)" > fits.txt
  $ gaugebench play "$QUANDEL_GAU" fits.txt | tail -1
  all 0 steps passed
  $ python3 -c "print('# ' + 'é' * 1023)" > long.txt
  $ gaugebench play "$QUANDEL_GAU" long.txt
  gaugebench: long.txt:1: line longer than 1024 characters
  [1]

An advance shorter than a frame runs no frame (the lever's travel goes on
between frames), and `expect var` compares exactly while travel leaves
fractions:

  $ printf 'advance 0.05\n' > short.txt
  $ gaugebench play "$QUANDEL_GAU" short.txt --animation short.webp | tail -1
  gaugebench: short.webp: the run composed no frame to animate
     1  advance 0.05
  $ printf 'target 3000\nadvance 1 frames\nexpect var 326 606.8148148148148\n' > travel.txt
  $ gaugebench play "$QUANDEL_GAU" travel.txt | tail -1
  all 3 steps passed

An animation is an animation, even of frames that never change:

  $ printf 'advance 0.5\n' > still.txt
  $ gaugebench play "$QUANDEL_GAU" still.txt --animation still.webp | tail -1
  all 1 steps passed
  $ grep -c ANIM still.webp
  1
