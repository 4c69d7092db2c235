// The script of the class SYS$ICON: members of its record class (none).
