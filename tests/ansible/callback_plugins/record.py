# A stdout callback for the tests: every task's result by task name and host, and the recap, as
# one JSON object on stdout at the end (ansible-core itself has no JSON callback).

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

from ansible.plugins.callback import CallbackBase

DOCUMENTATION = '''
    name: record
    type: stdout
    short_description: results and recap as one JSON object
    description: For the tests of the trevok.align collection.
'''


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'stdout'
    CALLBACK_NAME = 'record'

    def __init__(self):
        super(CallbackModule, self).__init__()
        self.tasks = {}

    def _keep(self, result):
        self.tasks.setdefault(result._task.get_name(), {})[result._host.get_name()] = \
            dict(result._result)

    v2_runner_on_ok = _keep
    v2_runner_on_failed = lambda self, result, ignore_errors=False: self._keep(result)
    v2_runner_on_skipped = _keep
    v2_runner_on_unreachable = _keep

    def v2_playbook_on_stats(self, stats):
        recap = {h: stats.summarize(h) for h in sorted(stats.processed)}
        self._display.display(json.dumps({'tasks': self.tasks, 'stats': recap}, default=str))
