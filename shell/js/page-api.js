// The shell's page API; filled in by the shell.
