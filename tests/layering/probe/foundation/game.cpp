// Returns the constant 2 and touches no state at all.
int ProbeGame() {
  return 2;
}
