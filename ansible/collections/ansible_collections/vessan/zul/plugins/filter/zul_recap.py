# -*- coding: utf-8 -*-
# Copyright: VessanZULManager developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import annotations

DOCUMENTATION = r"""
---
name: zul_recap
short_description: The recap of a registration playbook, as vessan-zul register writes it
version_added: "16.0.0"
description:
  - Takes the results that the playbook vessan.zul.register registered on the hosts of an
    inventory from C(vessan-zul inventory) and gives the recap in the form of
    C(vessan-zul register --recap-json), so that C(vessan-zul register --retry) can take it.
  - Components are in the order a C(vessan-zul) run takes them. A host Ansible could not reach
    gives C(connection-failed) for each of its components; a component that has no result
    (its play never came to it) gives C(not-reached).
options:
  _input:
    description: C(hostvars).
    type: dict
    required: true
  groups:
    description: C(groups).
    type: dict
    required: true
"""

EXAMPLES = r"""
recap: "{{ hostvars | vessan.zul.zul_recap(groups) }}"
"""

RETURN = r"""
_value:
  description: The recap, with C(format), C(version), C(counts) and C(components).
  type: dict
"""

RESULT = "vessan_zul_registration"
TARGET_RESULTS = "vessan_zul_target_registrations"
COMPLETED = ("registered", "connection-failed", "authorization-failed", "refresh-failed",
             "installation-failed")


def outcome_of(result):
    if not isinstance(result, dict) or not result:
        return "not-reached", 0
    if result.get("unreachable"):
        return "connection-failed", 0
    if result.get("outcome") in COMPLETED:
        return result["outcome"], int(result.get("time_ms", 0))
    if result.get("skipped"):
        return "skipped", 0
    # The module could not run on the machine (no Python, say): nothing was registered.
    if result.get("failed"):
        return "connection-failed", 0
    return "not-reached", 0


def target_result(results, target):
    if not isinstance(results, dict):
        return None
    items = results.get("results")
    if not isinstance(items, list):
        return results  # the whole task, as for a host that could not be reached
    for item in items:
        if isinstance(item, dict) and item.get("item") == target:
            return item
    return None


def entry(kind, name, result, engine=None):
    outcome, time_ms = outcome_of(result)
    component = {"kind": kind, "name": str(name)}
    if engine is not None:
        component["buildEngine"] = str(engine)
    component.update(outcome=outcome, timeMs=time_ms)
    return component


def zul_recap(hostvars, groups):
    components = []
    emulators = list(groups.get("emulators", []))
    engines = list(groups.get("build_engines", []))
    for host in reversed(emulators):
        variables = hostvars[host]
        components.append(entry("emulator", variables.get("vessan_zul_name", host),
                                variables.get(RESULT)))
    for host in reversed(engines):
        variables = hostvars[host]
        components.append(entry("build-engine", variables.get("vessan_zul_name", host),
                                variables.get(RESULT)))
    for host in reversed(engines):
        variables = hostvars[host]
        results = variables.get(TARGET_RESULTS)
        for target in reversed(list(variables.get("vessan_zul_build_targets", []))):
            components.append(entry("build-target", target, target_result(results, target),
                                    variables.get("vessan_zul_name", host)))
    registered = sum(1 for c in components if c["outcome"] == "registered")
    failed = sum(1 for c in components
                 if c["outcome"] in COMPLETED and c["outcome"] != "registered")
    return {
        "format": "vessan-zul-recap",
        "version": 1,
        "counts": {
            "components": len(components),
            "registered": registered,
            "failed": failed,
            "notCompleted": len(components) - registered - failed,
        },
        "components": components,
    }


class FilterModule:
    def filters(self):
        return {"zul_recap": zul_recap}
