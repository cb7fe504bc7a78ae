Placeholder for the command interpreter of the demo machine.
