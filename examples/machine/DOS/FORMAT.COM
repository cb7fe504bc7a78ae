FORMAT stand-in of the demo machine: the machine formats the disk itself.
