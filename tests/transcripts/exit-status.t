Exit status: 0 on success, 1 when the command fails, 2 for bad usage.

  $ gaugebench --version
  gaugebench \d+\.\d+\.\d+ (re)

  $ printf 'not a module' > broken.gau
  $ gaugebench inspect broken.gau
  gaugebench: broken.gau: * (glob)
  [1]

  $ gaugebench inspect "$QUANDEL_GAU" --no-such-option
  gaugebench: The following argument was not expected: --no-such-option
  Run 'gaugebench inspect --help' for usage.
  [2]

An engine that cannot run here fails the command at once, in one line:

  $ GAUGEBENCH_COMPAT32=refused gaugebench render "$QUANDEL_GAU" --engine native -o out.png
  gaugebench: native engine: 32-bit code is refused by GAUGEBENCH_COMPAT32=refused; use --engine unicorn (the default)
  [1]
  $ test -e out.png
  [1]
