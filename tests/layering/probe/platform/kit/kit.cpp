// Returns the constant 1 and touches no state at all.
int ProbeKit() {
  return 1;
}
