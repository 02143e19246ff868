#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: VessanZULManager developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import annotations

DOCUMENTATION = r"""
---
module: zul_registration
short_description: Register a Vessan SDK emulator, build engine or build target with ZUL
version_added: "16.0.0"
description:
  - Registers one component of the Vessan SDK on the machine the task runs on, with the same
    commands, in the same order and with the same outcomes as the IDE's C(ZUL Registration)
    command and C(vessan-zul register).
  - C(zul register) gets the user name and the password on its standard input, one line each;
    they are never passed in an argument or the environment of a command.
  - Then C(zul updaterepos) and the zypper refresh run. On an emulator whose shell reports
    zypper missing (exit code 127), zypper is installed through PackageKit
    (C(pkcon refresh), C(pkcon install -y zypper)) and the update and the refresh run again.
  - A build target is registered on its build engine through Scratchbox2
    (C(sb2 -t TARGET -R ...)), as the build target user (O(build_target_user)); the module
    switches to that user itself, so it needs root for that, as the inventory of
    C(vessan-zul inventory) logs in.
  - Every command runs through C(/bin/sh -c), so that a missing program is the shell's exit
    code 127, as over SSH.
  - Where C(vessan-zul register) reports C(connection-failed), Ansible cannot reach the machine
    and the task is unreachable; the playbook vessan.zul.register counts that as
    C(connection-failed). The module itself reports C(connection-failed) when it cannot become
    the build target user.
options:
  component:
    description: What the machine is registered as.
    type: str
    required: true
    choices: [emulator, build_engine, build_target]
  user:
    description: The repository user name.
    type: str
    required: true
  password:
    description:
      - The repository password. It reaches only the standard input of C(zul register) and is
        kept out of Ansible's output and log.
    type: str
    required: true
  name:
    description: The component's name in the SDK, for messages and the result.
    type: str
  build_target:
    description:
      - The build target's name, as C(sb2 -t) takes it. Required when O(component) is
        C(build_target).
    type: str
  build_target_user:
    description: The user that registers a build target.
    type: str
    default: yodsdk
attributes:
  check_mode:
    support: full
    details:
      - Runs nothing that changes the machine. It says which commands a run would start; for an
        emulator it looks up zypper with the shell's C(command -v) to say whether zypper would
        be installed.
  diff_mode:
    support: none
notes:
  - The O(password) option is declared C(no_log), so Ansible masks its value in everything
    the task returns, shows and logs.
  - The inventory of C(vessan-zul inventory) sets C(ansible_pipelining), so that the module and
    its arguments reach the machine on the standard input of its Python, never in a file.
  - The commands have no time limit of their own, as in the IDE; use the task's C(timeout)
    keyword for one.
author:
  - VessanZULManager developers
"""

EXAMPLES = r"""
- name: Register the emulators
  hosts: emulators
  gather_facts: false
  tasks:
    - name: Register the emulator
      vessan.zul.zul_registration:
        component: emulator
        name: "{{ vessan_zul_name }}"
        user: "{{ zul_user }}"
        password: "{{ zul_password }}"

- name: Register the build engines and their build targets
  hosts: build_engines
  gather_facts: false
  tasks:
    - name: Register the build engine
      vessan.zul.zul_registration:
        component: build_engine
        name: "{{ vessan_zul_name }}"
        user: "{{ zul_user }}"
        password: "{{ zul_password }}"
    - name: Register its build targets
      vessan.zul.zul_registration:
        component: build_target
        build_target: "{{ item }}"
        build_target_user: "{{ vessan_zul_build_target_user }}"
        user: "{{ zul_user }}"
        password: "{{ zul_password }}"
      loop: "{{ vessan_zul_build_targets }}"
"""

RETURN = r"""
outcome:
  description:
    - What became of the registration, as in the recap of C(vessan-zul register).
    - C(registered), C(authorization-failed) (C(zul register) or C(sb2) refused),
      C(refresh-failed) (the zypper refresh failed), C(installation-failed) (zypper could not
      be installed), C(connection-failed) (the build target user could not be taken on).
    - Not set in check mode.
  returned: success and failure
  type: str
  sample: registered
kind:
  description: The component's kind, as in the recap of C(vessan-zul register).
  returned: always
  type: str
  sample: build-target
name:
  description: The component's name (O(name), or O(build_target) for a build target).
  returned: when known
  type: str
time_ms:
  description: How long the registration took, in milliseconds.
  returned: success and failure
  type: int
commands:
  description: The commands that ran, in order, each with its exit code and output.
  returned: success and failure
  type: list
  elements: dict
  contains:
    command:
      description: The command line, as the shell got it.
      type: str
    rc:
      description: Its exit code (128 + N for a command ended by signal N).
      type: int
    stdout:
      description: Its standard output.
      type: str
    stderr:
      description: Its standard error.
      type: str
would_run:
  description: The commands a run would start, in order (check mode only).
  returned: check mode
  type: list
  elements: str
"""

import os
import pwd
import re
import subprocess
import time

from ansible.module_utils.basic import AnsibleModule

COMMAND_NOT_FOUND = 127

EMULATOR_REFRESH = "zypper --non-interactive refresh"
PACKAGE_SOURCES_REFRESH = "pkcon refresh"
INSTALL_ZYPPER = "pkcon install -y zypper"

KINDS = {
    "emulator": "emulator",
    "build_engine": "build-engine",
    "build_target": "build-target",
}


def shell_word(word):
    # The same quoting as the IDE's agents: a plain word as it is, anything else in single
    # quotes, so that a target's name cannot change what the command does.
    if re.fullmatch(r"[A-Za-z0-9._+-]+", word):
        return word
    return "'" + word.replace("'", "'\\''") + "'"


def command_lines(component, target):
    """The registration, update and refresh command lines."""
    if component == "emulator":
        return "zul register", "zul updaterepos", EMULATOR_REFRESH
    if component == "build_engine":
        return "zul register", "zul updaterepos", "zypper refresh"
    prefix = "sb2 -t %s -R " % shell_word(target)
    return prefix + "zul register", prefix + "zul updaterepos", prefix + "zypper refresh"


class Login:
    """Runs command lines as the machine's shell would for a login of one user."""

    def __init__(self, user_name):
        self.error = None
        self._switch = None
        self._env = None
        self._cwd = None
        if user_name is None:
            return
        try:
            entry = pwd.getpwnam(user_name)
        except KeyError:
            self.error = "there is no user %s on the machine" % user_name
            return
        if entry.pw_uid == os.geteuid():
            return
        if os.geteuid() != 0:
            self.error = ("the module runs as user id %d, not as root, and cannot become %s"
                          % (os.geteuid(), user_name))
            return
        groups = os.getgrouplist(entry.pw_name, entry.pw_gid)

        def switch():
            os.setgroups(groups)
            os.setgid(entry.pw_gid)
            os.setuid(entry.pw_uid)

        self._switch = switch
        self._env = dict(os.environ, HOME=entry.pw_dir, USER=entry.pw_name,
                         LOGNAME=entry.pw_name)
        self._cwd = entry.pw_dir if os.path.isdir(entry.pw_dir) else "/"

    def run(self, line, stdin=b""):
        process = subprocess.run(["/bin/sh", "-c", line], input=stdin,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 preexec_fn=self._switch, env=self._env, cwd=self._cwd)
        rc = process.returncode if process.returncode >= 0 else 128 - process.returncode
        return {
            "command": line,
            "rc": rc,
            "stdout": process.stdout.decode("utf-8", errors="replace"),
            "stderr": process.stderr.decode("utf-8", errors="replace"),
        }


class Registration:
    def __init__(self, login, credentials):
        self.login = login
        self.credentials = credentials
        self.commands = []
        self.changed = False

    def run(self, line, stdin=b""):
        result = self.login.run(line, stdin)
        self.commands.append(result)
        return result["rc"]

    def register(self, lines):
        """The registration command; whether it accepted the credentials."""
        if self.run(lines[0], self.credentials) != 0:
            return False
        self.changed = True
        return True

    def build_engine(self, lines):
        if not self.register(lines):
            return "authorization-failed"
        self.run(lines[1])  # its exit code is not looked at: the refresh tells
        return "registered" if self.run(lines[2]) == 0 else "refresh-failed"

    def emulator(self, lines):
        if not self.register(lines):
            return "authorization-failed"
        zypper_installed = False
        while True:
            self.run(lines[1])
            rc = self.run(lines[2])
            if rc == 0:
                return "registered"
            if rc != COMMAND_NOT_FOUND:
                return "refresh-failed"
            # Installed, yet still not found: installing again would not end.
            if zypper_installed:
                return "installation-failed"
            self.run(PACKAGE_SOURCES_REFRESH)
            if self.run(INSTALL_ZYPPER) != 0:
                return "installation-failed"
            self.changed = True
            zypper_installed = True


def planned(component, lines, login):
    if component != "emulator":
        return list(lines)
    found = login.run("command -v zypper")["rc"] == 0
    if found:
        return list(lines)
    return list(lines) + [PACKAGE_SOURCES_REFRESH, INSTALL_ZYPPER, lines[1], lines[2]]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            component=dict(type="str", required=True, choices=list(KINDS)),
            user=dict(type="str", required=True),
            password=dict(type="str", required=True, no_log=True),
            name=dict(type="str"),
            build_target=dict(type="str"),
            build_target_user=dict(type="str", default="yodsdk"),
        ),
        required_if=[("component", "build_target", ("build_target",))],
        supports_check_mode=True,
    )
    p = module.params
    component = p["component"]
    target = p["build_target"]
    name = target if component == "build_target" else p["name"]
    result = {"kind": KINDS[component], "changed": False}
    if name is not None:
        result["name"] = name
    # A name with a line feed would split the command line into two commands.
    if target is not None and ("\n" in target or "\0" in target or not target):
        module.fail_json(msg="a build target name must be a single line that is not empty",
                         **result)

    lines = command_lines(component, target)
    login = Login(p["build_target_user"] if component == "build_target" else None)
    described = name if name is not None else KINDS[component]
    if login.error:
        module.fail_json(msg="%s: connection failed: %s" % (described, login.error),
                         outcome="connection-failed", commands=[], time_ms=0, **result)

    if module.check_mode:
        result["changed"] = True
        result["would_run"] = planned(component, lines, login)
        result["msg"] = "%s would be registered" % described
        module.exit_json(**result)

    credentials = ("%s\n%s\n" % (p["user"], p["password"])).encode("utf-8")
    registration = Registration(login, credentials)
    started = time.monotonic()
    if component == "emulator":
        outcome = registration.emulator(lines)
    else:
        outcome = registration.build_engine(lines)
    result.update(outcome=outcome, commands=registration.commands,
                  changed=registration.changed,
                  time_ms=int((time.monotonic() - started) * 1000))
    if outcome != "registered":
        module.fail_json(msg="%s: %s" % (described, outcome), **result)
    result["msg"] = "%s is registered" % described
    module.exit_json(**result)


if __name__ == "__main__":
    main()
