# -*- coding: utf-8 -*-
# The action of every module of this collection: the module runs on the managed host, where
# the inventory's name for that host is not known; the controller passes it as host.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible.plugins.action import ActionBase


class HostDefaultAction(ActionBase):
    """Runs the task's module with host set to inventory_hostname unless the task gives one."""

    TRANSFERS_FILES = False
    _supports_check_mode = True

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(HostDefaultAction, self).run(tmp, task_vars)
        args = dict(self._task.args)
        if not args.get('host'):
            args['host'] = task_vars.get('inventory_hostname')
        module = getattr(self._task, 'resolved_action', None) or self._task.action
        result.update(self._execute_module(module_name=module, module_args=args,
                                           task_vars=task_vars))
        return result
