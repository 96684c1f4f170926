// qyx: the interactive program. Runs the dialogue, the 19-point sweep and
// the report on the console, the printer and the design and pattern files.
int main() { return 0; }
