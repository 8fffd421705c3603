# -*- coding: utf-8 -*-
# trevok.align.site runs with host defaulting to the inventory's name of the managed host.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible_collections.trevok.align.plugins.plugin_utils.host_default import HostDefaultAction


class ActionModule(HostDefaultAction):
    pass
