// Desktop entry point (filled in with the runner).
int main() { return 0; }
