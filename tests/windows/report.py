"""The result lines of the checks under wine, as GoogleTest prints its own."""


class Report:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def add(self, name, problems, skipped=None):
        if skipped:
            self.skipped += 1
            print("[ SKIPPED ] %s: %s" % (name, skipped))
        elif problems:
            self.failed += 1
            print("[ FAILED  ] %s" % name)
            for problem in problems:
                print("            " + problem)
        else:
            self.passed += 1
            print("[ OK      ] %s" % name)

    def finish(self):
        """Prints the totals; gives the exit status."""
        print("%d passed, %d failed, %d skipped" % (self.passed, self.failed, self.skipped))
        return 1 if self.failed else 0
